                        ZEVAN    $$$$$001.zvn                                   
SAS $$$$$001.SAS                                                                
                        ZEVAN    $$$$$002.zvn                                   
SAS $$$$$002.SAS                                                                
$end                                                                            
